// Pauses a page's fake clock (Playwright's page.clock, once installed) a little ahead of the page's own time and
// returns the moment it stands at. Until paused the clock flows with real time, so on a loaded machine it can pass
// the moment between the read and the pause; Playwright then refuses ("Cannot fast-forward to the past") with the
// clock already stopped, and the pause is taken again from the stopped time.
export async function pauseClock(page, aheadMs = 100) {
  for (let attempt = 1; ; attempt++) {
    const at = (await page.evaluate(() => Date.now())) + aheadMs;
    try {
      await page.clock.pauseAt(at);
      return at;
    } catch (err) {
      if (attempt >= 3 || !/fast-forward to the past/.test(err.message)) throw err;
    }
  }
}
