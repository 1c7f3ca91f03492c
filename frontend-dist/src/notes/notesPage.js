// Entry of notes.html: the board and, inside the window shell, its bridge.
import '../ui/desktopHardening.js?v=1';  // first: the page guard
import { createNotesBoard } from './notesBoard.js';
import { startNotesWindowBridge } from './windowBridge.js';

const board = createNotesBoard();
startNotesWindowBridge(board);
