// Line-by-line tracking of fenced code, shared by every scan of raw Markdown lines
// (the outline's heading scan and the table locator) so that both agree on what is code.

const FENCE_LINE = /^\s{0,3}(`{3,}|~{3,})/;

/** The run that opened a fence: its character and length. */
export interface FenceRun {
  marker: string;
  length: number;
}

export class FenceScanner {
  /** `open`: the fence the first line fed lies in, when a scan starts inside a text. */
  constructor(private open: FenceRun | null = null) {}

  get openFence(): FenceRun | null {
    return this.open;
  }

  /**
   * Feeds the next line (without its line break). Answers true when the line is a fence
   * line or lies inside a fence, so it is code and never a heading or a table row.
   */
  isCode(line: string): boolean {
    const run = FENCE_LINE.exec(line)?.[1];
    if (run === undefined) return this.open !== null;
    if (this.open === null) {
      this.open = { marker: run[0]!, length: run.length };
    } else if (run[0] === this.open.marker && run.length >= this.open.length) {
      this.open = null;
    }
    return true;
  }
}
