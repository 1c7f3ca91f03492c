// A note split into its body and checklist items for editing, and written back with the items last.
import { splitNoteLines, matchChecklistLine, truncateRichTextPreservingMarks } from './richText.js';

function parseNoteToEditorModel(text) {
  const body = [];
  const items = [];
  for (const line of splitNoteLines(typeof text === 'string' ? text : '')) {
    const m = matchChecklistLine(line);
    if (m) items.push({ text: m.content, checked: m.checked });
    else body.push(line);
  }
  if (items.length) while (body.length && !body[body.length - 1].trim()) body.pop();
  return { body: body.join('\n'), items };
}

function serializeEditorModelToText(model, maxLen = 1200, maxVisible = 500) {
  const lines = [];
  const body = typeof model?.body === 'string' ? model.body.trim() : '';
  if (body) lines.push(body);
  for (const item of Array.isArray(model?.items) ? model.items : []) {
    const text = String(item?.text ?? '').replace(/[\r\n]+/g, ' ').trim();
    if (text) lines.push(`${item.checked ? '- [x]' : '- [ ]'} ${text}`);
  }
  return truncateRichTextPreservingMarks(lines.join('\n'), maxLen, maxVisible);
}

export { parseNoteToEditorModel, serializeEditorModelToText };
