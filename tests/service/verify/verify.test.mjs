import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { requests, resetScript, setScript, verify } from './index.mjs';

const body = (...keys) => ({
  image: 'AAAA', mediaType: 'image/jpeg', width: 10, height: 10,
  checks: keys.map((key) => ({ key, label: key, box: { x: 0, y: 0, width: 1, height: 1 }, snippet: 'x', length: 1 })),
});

beforeEach(() => resetScript());

test('each check key answered by the script, others by its default', async () => {
  setScript({ keys: { plan: 'partlyVisible', objective: { landed: false, partial: true } }, otherwise: 'missing' });
  const answer = await verify(body('plan', 'objective', 'subjective'));
  assert.deepEqual(answer.results.map(({ key, landed, partial, partlyVisible }) => ({ key, landed, partial, partlyVisible })), [
    { key: 'plan', landed: false, partial: undefined, partlyVisible: true },
    { key: 'objective', landed: false, partial: true, partlyVisible: undefined },
    { key: 'subjective', landed: false, partial: undefined, partlyVisible: undefined },
  ]);
  assert.equal(typeof answer.durationMs, 'number');
  assert.ok(answer.results.every((item) => item.confidence >= 0 && item.confidence <= 1));
});

test('whole answers first, one per request, then the per-key rule; extra items appended', async () => {
  setScript({ answers: [{ results: 'not a list' }], extra: [{ key: 'ghost', landed: true, confidence: 1 }] });
  assert.deepEqual(await verify(body('plan')), { results: 'not a list' });
  const second = await verify(body('plan'));
  assert.deepEqual(second.results.map((item) => [item.key, item.landed]), [['plan', true], ['ghost', true]]);
});

test('every request is recorded until the reset', async () => {
  await verify(body('plan'));
  await verify({ ...body('assessment'), scrolledImage: 'BBBB', scrolledKey: 'assessment' });
  assert.deepEqual(requests().map((r) => [r.checks[0].key, r.scrolledKey]), [['plan', undefined], ['assessment', 'assessment']]);
  resetScript();
  assert.deepEqual(requests(), []);
});

test('a script naming an unknown verdict is refused', () => {
  assert.throws(() => setScript({ keys: { plan: 'maybe' } }), /no verdict "maybe"/);
  assert.throws(() => setScript([]), /is an object/);
});
