// A very long line, drawn only in part, as the first document of a fresh program: WebKit once put
// a key typed at its end at the line's start.
import { test } from "vitest";
import type { FakePortal } from "./fake-portal";
import type { App } from "./harness";
import { typeAtEndAndSave } from "./key-at-end";
import { programForFile } from "./program-for-file";

let app: App;
let portal: FakePortal;
let files: string;

programForFile((started) => ({ app, portal, files } = started), { scratch: "quorvalex-long-line-first-" });

test("a key typed at the end of a 150,000-character line opened first lands at its end", async () => {
  await typeAtEndAndSave(app, portal, files, "stars.md", "a* ".repeat(50_000));
}, 600_000);
