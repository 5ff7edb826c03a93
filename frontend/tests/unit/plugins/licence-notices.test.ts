import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { afterEach, expect, test } from "vitest";
import { collectNotices, noticeIndex } from "../../../plugins/licence-notices";

const folders: string[] = [];
afterEach(() => {
  for (const folder of folders.splice(0)) rmSync(folder, { recursive: true, force: true });
});

function installed(root: string, path: string, manifest: object, files: Record<string, string> = {}): void {
  const folder = join(root, path);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, "package.json"), JSON.stringify(manifest));
  for (const [name, text] of Object.entries(files)) writeFileSync(join(folder, name), text);
}

test("direct and brought-in packages, nested copies, several licence files and none", () => {
  const root = mkdtempSync(join(tmpdir(), "notices-"));
  folders.push(root);
  installed(root, "", { name: "app", version: "1.0.0", dependencies: { "@scope/lib": "1" }, devDependencies: { tool: "1" } });
  installed(root, "node_modules/@scope/lib", { name: "@scope/lib", version: "1.2.0", license: "MIT", dependencies: { helper: "2", gone: "1" } }, {
    LICENSE: "MIT text\n",
    "NOTICE.md": "notice text\n",
    "README.md": "not a licence",
  });
  // The copy nested under @scope/lib wins over the top-level one for @scope/lib.
  installed(root, "node_modules/@scope/lib/node_modules/helper", { name: "helper", version: "2.0.0", license: { type: "BSD-3-Clause" } });
  installed(root, "node_modules/helper", { name: "helper", version: "1.0.0", license: "ISC" }, { LICENCE: "ISC text" });
  installed(root, "node_modules/tool", { name: "tool", version: "1.0.0", license: "MIT" }, { LICENSE: "x" });

  const notices = collectNotices(root);
  expect(notices.map(({ name, version, licence, direct, file }) => ({ name, version, licence, direct, file }))).toEqual([
    { name: "@scope/lib", version: "1.2.0", licence: "MIT", direct: true, file: "notices/scope-lib.txt" },
    { name: "helper", version: "2.0.0", licence: "BSD-3-Clause", direct: false, file: "notices/supplemental/helper.txt" },
  ]);
  expect(notices[0]!.text).toBe("@scope/lib 1.2.0\nLicence: MIT\n\n----- LICENSE -----\n\nMIT text\n\n----- NOTICE.md -----\n\nnotice text\n");
  expect(notices[1]!.text).toContain("holds no licence text of its own");
  expect(noticeIndex(notices)).toContain("helper 2.0.0 · BSD-3-Clause · /notices/supplemental/helper.txt");
});

test("every library the front end names ships with its licence text", () => {
  const frontend = fileURLToPath(new URL("../../..", import.meta.url));
  const named = Object.keys(JSON.parse(readFileSync(join(frontend, "package.json"), "utf8")).dependencies);
  const notices = collectNotices(frontend);
  expect(notices.filter((notice) => notice.direct).map((notice) => notice.name).sort()).toEqual(named.sort());
  const withoutText = notices.filter((notice) => notice.direct && notice.text.includes("holds no licence text"));
  expect(withoutText.map((notice) => notice.name)).toEqual([]);
});
