// The real program for all the tests of a file: started before the first with the fake
// FileChooser portal on its bus and a scratch folder for the files the tests pick (and, when
// asked, a fake xdg-open first on its PATH); stopped after the last, the folder removed.
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll } from "vitest";
import { installFakeOpener, type FakeOpener } from "./fake-opener";
import { startFakePortal, type FakePortal } from "./fake-portal";
import { startApp, type App } from "./harness";

export interface FileProgram<WithOpener extends boolean> {
  app: App;
  portal: FakePortal;
  /** The scratch folder. */
  files: string;
  opener: WithOpener extends true ? FakeOpener : undefined;
}

export interface FileProgramOptions<WithOpener extends boolean> {
  /** Name prefix of the scratch folder. */
  scratch: string;
  /** A fake xdg-open (kept in the scratch folder) that records how the program starts it. */
  opener?: WithOpener;
}

/** Registers the file's hooks; `ready` gets the running program (and may take it further). */
export function programForFile<WithOpener extends boolean = false>(
  ready: (started: FileProgram<WithOpener>) => unknown,
  options: FileProgramOptions<WithOpener>,
): void {
  let app: App | undefined;
  let portal: FakePortal | undefined;
  let files = "";
  beforeAll(async () => {
    files = await mkdtemp(join(tmpdir(), options.scratch));
    const opener = options.opener ? await installFakeOpener(files) : undefined;
    app = await startApp({
      beforeLaunch: async (env) => {
        if (opener) env.PATH = `${opener.folder}:${env.PATH}`;
        portal = await startFakePortal(env);
      },
    });
    await ready({ app, portal: portal!, files, opener } as FileProgram<WithOpener>);
  });
  afterAll(async () => {
    await app?.stop();
    await portal?.stop();
    if (files) await rm(files, { recursive: true, force: true });
  });
}
