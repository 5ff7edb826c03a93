// The fake FileChooser portal on the program's private session bus: every
// dialog the program opens is logged, and answered in order by what the test
// scripted (paths, or a cancel). Start it from startApp's beforeLaunch.
//
//   let portal: FakePortal;
//   app = await startApp({ beforeLaunch: async (env) => { portal = await startFakePortal(env); } });
//   await portal.answer([file]);                 // the next dialog picks `file`
//   await portal.cancel();                       // the one after is cancelled
//   (await portal.requests())[0].options.filters // what the program asked for
import { spawn, type ChildProcess } from "node:child_process";
import { once } from "node:events";
import { appendFile, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { helper } from "./harness";

export interface PortalRequest {
  method: "OpenFile" | "SaveFile";
  parent_window: string;
  title: string;
  options: Record<string, unknown>;
}

export interface FakePortal {
  answer(paths: string[]): Promise<void>;
  cancel(): Promise<void>;
  requests(): Promise<PortalRequest[]>;
  stop(): Promise<void>;
}

export async function startFakePortal(env: NodeJS.ProcessEnv): Promise<FakePortal> {
  const dir = await mkdtemp(join(tmpdir(), "quorvalex-portal-"));
  const script = join(dir, "script");
  const log = join(dir, "log");
  await writeFile(script, "");
  const child: ChildProcess = spawn(helper("quorvalex-fake-portal"), ["--script", script, "--log", log], {
    env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let errors = "";
  child.stderr!.on("data", (chunk: Buffer) => (errors += chunk.toString()));
  let out = "";
  for await (const chunk of child.stdout!) {
    out += chunk.toString();
    if (out.includes("\n")) break;
  }
  if (out.trim() !== "ready") throw new Error(`the fake portal did not start: ${errors}`);

  return {
    answer: (paths) => appendFile(script, JSON.stringify({ paths }) + "\n"),
    cancel: () => appendFile(script, JSON.stringify({ cancel: true }) + "\n"),
    async requests() {
      const text = await readFile(log, "utf8").catch(() => "");
      return text
        .split("\n")
        .filter(Boolean)
        .map((line) => JSON.parse(line) as PortalRequest);
    },
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill("SIGTERM");
        await once(child, "exit");
      }
      await rm(dir, { recursive: true, force: true });
    },
  };
}
