// Markdown shapes that once froze the Writer, in the real program: each opens, takes a key at its
// end and is saved with it.
import { test } from "vitest";
import { hostileMarkdown } from "../tools/hostile-markdown";
import type { FakePortal } from "./fake-portal";
import type { App } from "./harness";
import { typeAtEndAndSave } from "./key-at-end";
import { programForFile } from "./program-for-file";

let app: App;
let portal: FakePortal;
let files: string;

programForFile((started) => ({ app, portal, files } = started), { scratch: "quorvalex-hostile-markdown-" });

test.each(hostileMarkdown())("$shape opens, takes a key at its end and is saved with it", async ({ name, text }) => {
  await typeAtEndAndSave(app, portal, files, name, text);
}, 600_000);
