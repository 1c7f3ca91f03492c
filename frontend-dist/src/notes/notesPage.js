// Entry of notes.html: the board and, inside the window shell, its bridge.
import { createNotesBoard } from './notesBoard.js';
import { startNotesWindowBridge } from './windowBridge.js';

const board = createNotesBoard();
startNotesWindowBridge(board);
