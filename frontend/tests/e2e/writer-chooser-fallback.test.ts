// Without a portal on the bus the program falls back to a GTK chooser on its
// UI thread; a document command that arrives meanwhile waits without
// stopping that thread, so the chooser and the page both keep working.
import { afterAll, beforeAll, expect, test } from "vitest";
import { startApp, waitFor, type App } from "./harness";

let app: App;

beforeAll(async () => {
  app = await startApp();
});
afterAll(async () => {
  await app?.stop();
});

test("new_document waits for the chooser of a save, which still answers its window manager", async () => {
  type Host = { quorvalexHost: { invoke(name: string, args?: unknown): Promise<unknown> } };
  type Log = { __calls?: string[] };
  const [main] = await app.windows();
  await app.execute(() => {
    const page = window as unknown as Host & Log;
    page.__calls = [];
    void page.quorvalexHost.invoke("save_document", { text: "draft", saveAs: false }).then(
      (value) => page.__calls!.push(`save ${JSON.stringify(value)}`),
      (error) => page.__calls!.push(`save failed ${String(error)}`),
    );
  });
  const chooser = await waitFor(async () => (await app.windows()).find((w) => w.id !== main!.id), "the GTK chooser");

  await app.execute(() => {
    const page = window as unknown as Host & Log;
    void page.quorvalexHost.invoke("new_document").then((value) => page.__calls!.push(`new ${JSON.stringify(value)}`));
  });
  await new Promise((done) => setTimeout(done, 300));
  expect(await app.execute(() => (window as unknown as Log).__calls)).toEqual([]);

  // Closing the chooser through the window manager protocol needs the UI thread to be serving.
  await app.requestClose(chooser.id);
  const calls = await waitFor(async () => {
    const seen = await app.execute<string[]>(() => (window as unknown as Log).__calls);
    return seen.length === 2 && seen;
  }, "both answers");
  // Both answer once the dialog has closed, in either order.
  expect(calls.sort()).toEqual(["new null", "save null"]);
  expect((await app.windows()).map((w) => w.id)).toEqual([main!.id]);
});
