// A run that stops making progress names what it is stuck in: when no test has finished for
// a while, the files still running and their current tests are printed, again after every
// further quiet spell. A hung run then ends its log with where it hangs.
import { relative } from "node:path";
import type { Reporter, TestCase, TestModule } from "vitest/node";

const QUIET_MS = 5 * 60_000;
const CHECK_EVERY_MS = 30_000;

export class StallReporter implements Reporter {
  private readonly modules = new Map<string, number>();
  private readonly tests = new Map<TestCase, number>();
  private lastProgress = Date.now();
  private timer: NodeJS.Timeout | undefined;

  onTestRunStart(): void {
    this.lastProgress = Date.now();
    this.timer = setInterval(() => this.check(), CHECK_EVERY_MS);
    this.timer.unref();
  }

  onTestRunEnd(): void {
    clearInterval(this.timer);
  }

  onTestModuleStart(module: TestModule): void {
    this.modules.set(module.moduleId, Date.now());
  }

  onTestModuleEnd(module: TestModule): void {
    this.modules.delete(module.moduleId);
    this.lastProgress = Date.now();
  }

  onTestCaseReady(test: TestCase): void {
    this.tests.set(test, Date.now());
  }

  onTestCaseResult(test: TestCase): void {
    this.tests.delete(test);
    this.lastProgress = Date.now();
  }

  private check(): void {
    const now = Date.now();
    if (now - this.lastProgress < QUIET_MS) return;
    this.lastProgress = now;
    const minutes = (since: number) => `${((now - since) / 60_000).toFixed(1)} min`;
    const lines = [`No test has finished for ${QUIET_MS / 60_000} minutes. Still running:`];
    for (const [moduleId, since] of this.modules) {
      lines.push(`  ${relative(process.cwd(), moduleId)} (for ${minutes(since)})`);
      for (const [test, started] of this.tests) {
        if (test.module.moduleId === moduleId) lines.push(`    ${test.fullName} (for ${minutes(started)})`);
      }
    }
    process.stderr.write(lines.join("\n") + "\n");
  }
}
