// Work the first frame does not need runs after it: once a frame has been drawn, in a task of
// its own. A page that draws no frame (a hidden window) gets the work after a second anyway.
const LATEST_MS = 1000;

export function afterFirstPaint(work: () => void): void {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    work();
  };
  requestAnimationFrame(() => setTimeout(run, 0));
  setTimeout(run, LATEST_MS);
}
