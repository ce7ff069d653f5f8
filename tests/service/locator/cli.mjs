#!/usr/bin/env node
// The locator from the command line:
//   node tests/service/locator/cli.mjs PICTURE.jpg [--sections KEY,KEY,...] [--scenario FILE.json]
//   node tests/service/locator/cli.mjs PICTURE.jpg --markers
// prints the LocateResult (or the markers found) as JSON. The sections default to the SOAP
// layout's keys.
import fs from 'node:fs';
import { decodePicture, findMarkers, locateInPicture, SOAP_FIELDS } from './index.mjs';

function usage(message) {
  process.stderr.write(`${message}\nusage: cli.mjs PICTURE.jpg [--sections KEY,...] [--scenario FILE.json] | --markers\n`);
  process.exit(2);
}

const args = process.argv.slice(2);
let picturePath = null;
let sections = Object.keys(SOAP_FIELDS);
let scene = {};
let markersOnly = false;
for (let i = 0; i < args.length; i += 1) {
  const arg = args[i];
  if (arg === '--markers') markersOnly = true;
  else if (arg === '--sections') {
    if (!args[i + 1]) usage('--sections needs a list of keys');
    sections = args[++i].split(',').filter(Boolean);
  } else if (arg === '--scenario') {
    if (!args[i + 1]) usage('--scenario needs a file');
    try {
      scene = JSON.parse(fs.readFileSync(args[++i], 'utf8'));
    } catch (err) {
      usage(`cannot read the scenario: ${err.message}`);
    }
  } else if (!picturePath && !arg.startsWith('--')) picturePath = arg;
  else usage(`unknown argument ${arg}`);
}
if (!picturePath) usage('no picture given');

try {
  const picture = decodePicture(fs.readFileSync(picturePath));
  const answer = markersOnly
    ? findMarkers(picture)
    : locateInPicture(picture, sections.map((key) => ({ key, label: key })), scene);
  process.stdout.write(`${JSON.stringify(answer, null, 2)}\n`);
} catch (err) {
  process.stderr.write(`locator: ${err.message}\n`);
  process.exit(1);
}
