// The composer's pure rules: what a key does in a checklist item, where the selection bubble stands, and
// when the caret counts as on the body's last visual line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { checklistItemKeyAction } from '../../../frontend-dist/src/notes/checklistEditor.js';
import { computeBubblePlacement } from '../../../frontend-dist/src/notes/formatController.js';
import { isOnLastVisualLine } from '../../../frontend-dist/src/notes/richSurface.js';

test('keys in a checklist item', () => {
  const base = { empty: false, index: 1, count: 3, submitOnEmptyTrailingEnter: true, hasContentWithout: true };
  const cases = [
    ['Escape runs the escape callback', { key: 'Escape' }, { type: 'escape' }],
    ['Ctrl+Enter submits, empty or not', { key: 'Enter', mod: true, empty: true }, { type: 'submit' }],
    ['Enter on a filled item inserts an empty one after it', { key: 'Enter' }, { type: 'insert', at: 2 }],
    ['Enter on the empty last item submits a note with content', { key: 'Enter', empty: true, index: 2 }, { type: 'remove', then: 'submit' }],
    ['... but not a note left without content', { key: 'Enter', empty: true, index: 2, hasContentWithout: false }, { type: 'remove', then: 'body', focus: 2 }],
    ['... nor with the trailing submit off', { key: 'Enter', empty: true, index: 2, submitOnEmptyTrailingEnter: false }, { type: 'remove', then: 'body', focus: 2 }],
    ['Enter on an empty middle item removes it and focuses the one now there', { key: 'Enter', empty: true }, { type: 'remove', then: 'item', focus: 1 }],
    ['Backspace in an empty item goes to the previous item', { key: 'Backspace', empty: true }, { type: 'remove', then: 'item', focus: 0 }],
    ['Backspace in the empty first item goes to the body', { key: 'Backspace', empty: true, index: 0 }, { type: 'remove', then: 'body', focus: -1 }],
    ['Backspace in a filled item edits text', { key: 'Backspace' }, null],
    ['up from an item', { key: 'ArrowUp' }, { type: 'focus', to: 'item', index: 0 }],
    ['up from the first item reaches the body', { key: 'ArrowUp', index: 0 }, { type: 'focus', to: 'body' }],
    ['down to the next item', { key: 'ArrowDown' }, { type: 'focus', to: 'item', index: 2 }],
    ['down from the last item stays', { key: 'ArrowDown', index: 2 }, null],
    ['nothing while composing', { key: 'Enter', composing: true, empty: true }, null],
    ['other keys type', { key: 'a' }, null],
  ];
  for (const [name, over, want] of cases) assert.deepEqual(checklistItemKeyAction({ ...base, ...over }), want, name);
});

test('the bubble stands 7 px above the selection, flips below near the top and stays inside', () => {
  const bubble = { width: 100, height: 28 };
  const boundary = { left: 0, right: 320, top: 0 };
  const sel = (left, top, width = 40) => ({ left, top, bottom: top + 18, width });
  const cases = [
    ['centred above', sel(100, 200), boundary, { left: 70, top: 165, flipped: false }],
    ['flipped below when above the boundary top + 4', sel(100, 60), { ...boundary, top: 40 }, { left: 70, top: 85, flipped: true }],
    ['at least 8 px from the window top', sel(100, 42), boundary, { left: 70, top: 67, flipped: true }],
    ['exactly at the boundary top + 4 stays above', sel(100, 79), { ...boundary, top: 40 }, { left: 70, top: 44, flipped: false }],
    ['2 px above it flips', sel(100, 77), { ...boundary, top: 40 }, { left: 70, top: 102, flipped: true }],
    ['kept 8 px inside the left edge', sel(0, 200, 10), boundary, { left: 8, top: 165, flipped: false }],
    ['kept 8 px inside the right edge', sel(300, 200, 20), boundary, { left: 212, top: 165, flipped: false }],
    ['flipped at the window bottom stays inside it', { left: 100, top: 20, bottom: 470, width: 40 }, boundary, { left: 70, top: 440, flipped: true }],
  ];
  for (const [name, selection, b, want] of cases) {
    assert.deepEqual(computeBubblePlacement({ selection, bubble, boundary: b, viewportHeight: 476 }), want, name);
  }
});

test('the caret is on the last visual line when it shares the end of the text line', () => {
  const end = { top: 40, bottom: 58 };
  assert.equal(isOnLastVisualLine({ top: 40, bottom: 58 }, end), true, 'same line');
  assert.equal(isOnLastVisualLine({ top: 41, bottom: 57 }, end), true, 'a caret box a little shorter');
  assert.equal(isOnLastVisualLine({ top: 20, bottom: 38 }, end), false, 'one line up');
  assert.equal(isOnLastVisualLine(null, end), true, 'no layout: nothing to move past');
});
