// The tests' side of the tray host: reads and drives the program's tray item through
// tray.py, as a desktop's panel would. The host itself (tray-host.py) is started by the
// GUI session before the program.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { run } from '../lib/index.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const TRAY = path.join(here, 'tray.py');
// Debian's interpreter: python3-gi is installed for it, not for any other python3 on PATH.
const PYTHON = '/usr/bin/python3';

async function tray(...args) {
  const { stdout } = await run(PYTHON, [TRAY, ...args], { timeoutMs: 20000 });
  return JSON.parse(stdout);
}

// Whether the session runs a StatusNotifierItem watcher; the tests cannot act without one.
export async function trayHostRunning() {
  const { stdout } = await run('dbus-send', ['--session', '--print-reply', '--dest=org.freedesktop.DBus',
    '/org/freedesktop/DBus', 'org.freedesktop.DBus.NameHasOwner', 'string:org.kde.StatusNotifierWatcher']);
  return /boolean true/.test(stdout);
}

export const trayItems = () => tray('items');
export const trayTooltip = () => tray('tooltip');
export const trayMenu = () => tray('menu');
export const trayActivate = () => tray('activate');
export const trayEvent = (id, event) => tray('event', String(id), event);
export const trayAboutToShow = (id = 0) => tray('about-to-show', String(id));

// Every entry of the menu, submenus included, in menu order.
export function flatEntries(menu) {
  return menu.flatMap((e) => [e, ...flatEntries(e.children)]);
}

// The entry whose shown text is `text`, or whose text before the tab is (the hotkey column).
export function findEntry(menu, text) {
  return flatEntries(menu).find((e) => e.text === text || e.text.split('\t')[0] === text);
}

// The top level as a panel shows it: "---" for separators, "> " before submenus, "[x] "/"[ ] "
// before check items, " (off)" after disabled entries.
export function menuRows(menu) {
  return menu.map((e) => {
    if (e.type === 'separator') return '---';
    let row = e.submenu ? `> ${e.text}` : e.text;
    if (e.toggleType === 'checkmark') row = `${e.toggleState === 1 ? '[x]' : '[ ]'} ${row}`;
    return e.enabled ? row : `${row} (off)`;
  });
}

// Clicks the entry shown as `text`; fails when the menu has none.
export async function clickEntry(text) {
  const entry = findEntry(await trayMenu(), text);
  if (!entry) throw new Error(`the tray menu has no entry "${text}"`);
  await trayEvent(entry.id, 'clicked');
  return entry;
}
