// A note split into body and checklist items and written back with the items after the body.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseNoteToEditorModel, serializeEditorModelToText } from '../../../frontend-dist/src/notes/editorModel.js';

test('loading splits items from the body; saving writes the body first and drops empty items', () => {
  const loads = [
    ['items around a body line', '- [ ] a\nnote\n- [x] b', { body: 'note', items: [{ text: 'a', checked: false }, { text: 'b', checked: true }] }],
    ['blank body lines at the end drop when there are items', 'title\n\n\n- [X] done', { body: 'title', items: [{ text: 'done', checked: true }] }],
    ['no items keeps the body as it is', 'a\n\n', { body: 'a\n\n', items: [] }],
    ['an empty box line is an item', '- [ ]', { body: '', items: [{ text: '', checked: false }] }],
  ];
  for (const [name, text, want] of loads) assert.deepEqual(parseNoteToEditorModel(text), want, name);
  const saves = [
    ['body then items', { body: ' 买菜 ', items: [{ text: '牛奶', checked: true }, { text: '鸡蛋' }] }, '买菜\n- [x] 牛奶\n- [ ] 鸡蛋'],
    ['empty and blank items drop, line breaks become blanks', { body: '', items: [{ text: ' ' }, { text: 'a\nb' }] }, '- [ ] a b'],
    ['marks kept and cut to 500 visible', { body: `**${'字'.repeat(600)}**`, items: [] }, `**${'字'.repeat(500)}**`],
  ];
  for (const [name, model, want] of saves) assert.equal(serializeEditorModelToText(model), want, name);
  assert.equal(serializeEditorModelToText(parseNoteToEditorModel('- [ ] a\nnote\n- [x] b')), 'note\n- [ ] a\n- [x] b', 'saving moves the body first');
});
