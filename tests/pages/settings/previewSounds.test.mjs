import { test } from 'node:test';
import assert from 'node:assert/strict';
import { keySide, isTextField } from '../../../frontend-dist/src/settings/previewSounds.js';

test('the key sound side: the right-hand keys +1, every other key -1', () => {
  const cases = [
    ['KeyY', 1], ['KeyM', 1], ['KeyP', 1], ['Digit6', 1], ['Digit9', 1], ['Digit0', 1], ['BracketLeft', 1], ['BracketRight', 1],
    ['Semicolon', 1], ['Quote', 1], ['Comma', 1], ['Period', 1], ['Slash', 1],
    ['KeyT', -1], ['KeyG', -1], ['KeyB', -1], ['Digit5', -1], ['Digit1', -1], ['Backslash', -1], ['Minus', -1], ['ArrowRight', -1], ['', -1], [undefined, -1],
  ];
  for (const [code, side] of cases) assert.equal(keySide(code), side, String(code));
});

test('text fields swallow the key sound; buttons, sliders and boxes do not', () => {
  const node = (tagName, extra = {}) => ({ nodeType: 1, tagName, ...extra });
  const cases = [
    [node('INPUT', { type: 'text' }), true], [node('INPUT', { type: 'Number' }), true], [node('INPUT', { type: 'time' }), true],
    [node('TEXTAREA'), true], [node('SELECT'), true], [node('DIV', { isContentEditable: true }), true],
    [node('INPUT', { type: 'range' }), false], [node('INPUT', { type: 'checkbox' }), false], [node('BUTTON'), false],
    [node('BODY'), false], [null, false], [{ nodeType: 9 }, false],
  ];
  for (const [target, want] of cases) assert.equal(isTextField(target), want, JSON.stringify(target));
});
