import { expect, test } from "vitest";
import { answerWithBody, type EntryScope, type WorkerBody } from "../../../src/shared/thin-worker-entry";

/** A worker scope whose messages the test sends; it keeps its listeners as a worker does. */
class ScriptedScope implements EntryScope {
  private readonly listeners = new Set<(event: MessageEvent) => void>();
  addEventListener(_type: "message", listener: (event: MessageEvent) => void): void { this.listeners.add(listener); }
  removeEventListener(_type: "message", listener: (event: MessageEvent) => void): void { this.listeners.delete(listener); }
  send(data: number): void { for (const listener of [...this.listeners]) listener(new MessageEvent("message", { data })); }
}

function entry(body: Promise<WorkerBody<number>>) {
  const scope = new ScriptedScope();
  const answered: string[] = [];
  answerWithBody(() => body, (event) => answered.push(`failed ${event.data}`), scope);
  return { scope, answered };
}

test("the messages that come while the body loads reach it in order, once each, and later ones too", async () => {
  let loaded!: (body: WorkerBody<number>) => void;
  const { scope, answered } = entry(new Promise((resolve) => (loaded = resolve)));
  scope.send(1);
  scope.send(2);
  loaded({
    startAnswering(early) {
      answered.push(...early.map((event) => `early ${event.data}`));
      scope.addEventListener("message", (event) => answered.push(`later ${event.data}`));
    },
  });
  await Promise.resolve();
  scope.send(3);
  expect(answered).toEqual(["early 1", "early 2", "later 3"]);
});

test("a body that cannot load leaves every request, held or later, answered as unanswerable", async () => {
  const { scope, answered } = entry(Promise.reject(new TypeError("Importing a module script failed.")));
  scope.send(1);
  await new Promise((resolve) => setTimeout(resolve));
  scope.send(2);
  expect(answered).toEqual(["failed 1", "failed 2"]);
});
