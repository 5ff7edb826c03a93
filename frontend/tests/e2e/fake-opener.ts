// A fake xdg-open for the program's PATH: it writes down how it was started (argument
// count, then each argument on a line) and lingers a few seconds, as a real opener may.
import { chmod, mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { waitFor } from "./harness";

export interface FakeOpener {
  /** The folder to put first on the program's PATH. */
  folder: string;
  /** What the opener was started with, once it was. */
  started(): Promise<string>;
}

export async function installFakeOpener(parent: string): Promise<FakeOpener> {
  const folder = join(parent, "bin");
  const record = join(parent, "xdg-open.args");
  await mkdir(folder);
  await writeFile(
    join(folder, "xdg-open"),
    `#!/bin/sh\nprintf '%s\\n' "$#" "$@" > '${record}.tmp'\nmv '${record}.tmp' '${record}'\nsleep 5\n`,
  );
  await chmod(join(folder, "xdg-open"), 0o755);
  return { folder, started: () => waitFor(() => readFile(record, "utf8"), "xdg-open to start") };
}
