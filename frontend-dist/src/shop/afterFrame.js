// Runs `fn` in a task after the next frame has been drawn, not inside it: heavy drawing (a WebGL view made,
// pictures rendered) never holds back the frame that shows the page.
function afterNextFrame(fn) {
  requestAnimationFrame(() => setTimeout(fn, 0));
}

export { afterNextFrame };
