/** A worker whose replies the test sends by hand, even after it was terminated. */
export class ScriptedWorker extends EventTarget {
  posted: unknown[] = [];
  terminated = 0;
  postMessage(message: unknown): void { this.posted.push(message); }
  terminate(): void { this.terminated += 1; }
  reply(data: unknown): void { this.dispatchEvent(new MessageEvent("message", { data })); }
}
