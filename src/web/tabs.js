// One tab runs the game at a time. A tab left idle on the title screen would save its
// older world over the game that another tab left waiting: the second tab that opens
// the game waits, running nothing and writing nothing, and starts, reading the saved
// game afresh, once the first has gone or its run has ended.
const LOCK = 'starshards-run';

let endRun = null;

// Calls start() once this tab holds the run, and waiting() first where another tab holds
// it. Without the Web Locks API (an old browser, or a page served over plain http from
// elsewhere than this computer) every tab runs the game.
export function runAlone(start, waiting) {
  if (!navigator.locks) {
    start();
    return;
  }
  const hold = () => {
    start();
    return new Promise((resolve) => { endRun = resolve; });
  };
  navigator.locks.request(LOCK, {ifAvailable: true}, (lock) => {
    if (lock) {
      return hold();
    }
    waiting();
    return navigator.locks.request(LOCK, hold);
  });
}

// This tab's run is over and writes nothing more: a waiting tab may start.
export function runOver() {
  endRun?.();
}
