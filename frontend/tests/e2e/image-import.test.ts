// A scanned page imported in the real program: the engine, its core and the models come from
// the program's own scheme, and neither the program nor its web and network processes open a
// socket to another machine while it reads.
import { readdir, readFile, readlink } from "node:fs/promises";
import { expect, test } from "vitest";
import { rasterisePage, typesetPdfs } from "../tools/rendered-pages";
import type { FakePortal } from "./fake-portal";
import { childProcesses, waitFor, type App } from "./harness";
import { programForFile } from "./program-for-file";
import { writerText } from "./writer-text";

let app: App;
let portal: FakePortal;
let files: string;

programForFile((started) => ({ app, portal, files } = started), { scratch: "quorvalex-image-import-" });

const textOf = (id: string) => app.execute<string>((id: string) => document.getElementById(id)?.textContent ?? "", id);

/** A /proc/net address (hex, as the kernel prints it) of this machine or of no peer at all. */
function localOrNone(address: string): boolean {
  const host = address.split(":")[0]!;
  if (/^0+$/.test(host)) return true;
  // 127.0.0.0/8, ::1 and ::ffff:127.0.0.0/104, in the kernel's byte order.
  return /^[0-9A-F]{6}7F$/.test(host) || host === "00000000000000000000000001000000" || /^0000000000000000FFFF0000[0-9A-F]{6}7F$/.test(host);
}

/** The socket inodes of TCP and UDP sockets, IPv4 and IPv6, with a peer beyond this machine. */
async function internetSockets(): Promise<Set<string>> {
  const inodes = new Set<string>();
  for (const table of ["tcp", "tcp6", "udp", "udp6"]) {
    const text = await readFile(`/proc/net/${table}`, "utf8").catch(() => "");
    for (const line of text.split("\n").slice(1)) {
      const fields = line.trim().split(/\s+/);
      if (fields.length > 9 && !localOrNone(fields[2]!)) inodes.add(fields[9]!);
    }
  }
  return inodes;
}

/** Sockets to other machines that the program's processes hold open right now. */
async function socketsOf(pids: number[]): Promise<string[]> {
  const internet = await internetSockets();
  const held: string[] = [];
  for (const pid of pids) {
    const fds = await readdir(`/proc/${pid}/fd`).catch(() => [] as string[]);
    for (const fd of fds) {
      const link = await readlink(`/proc/${pid}/fd/${fd}`).catch(() => "");
      const inode = /^socket:\[(\d+)\]$/.exec(link)?.[1];
      if (inode && internet.has(inode)) held.push(`${pid}:${inode}`);
    }
  }
  return held;
}

test("a scanned page becomes a draft of its text, read from the program's own files", async () => {
  const [pdf] = await typesetPdfs([{ name: "letter", text: "Dear reader,\n\nThe meeting moves to Thursday at ten." }], files);
  const png = rasterisePage(pdf!, 150);
  const program = await app.pid();
  const watched = async () => [program, ...(await childProcesses(program)).map((child) => child.pid)];

  await portal.answer([png]);
  await app.click("#import");
  if (await app.execute<boolean>(() => document.querySelector<HTMLDialogElement>("#unsaved")!.open)) {
    await app.click('#unsaved button[value="discard"]');
  }
  // Watched while it reads, until the draft is there.
  const held = new Set<string>();
  const outcome = await waitFor(async () => {
    for (const socket of await socketsOf(await watched())) held.add(socket);
    const error = await app.execute<string>(() => {
      const banner = document.getElementById("error")!;
      return banner.hidden ? "" : (banner.textContent ?? "");
    });
    if (error !== "") return `error: ${error}`;
    return (await textOf("filename")) === "letter-p1-150-imported.md" && "imported";
  }, "the imported draft", 170_000);
  expect(outcome).toBe("imported");

  const editor = await writerText(app);
  expect(editor).toBe("Dear reader,\n\nThe meeting moves to Thursday at ten.");
  expect(await textOf("import-notice-text")).toBe("OCR extracts text only. Check recognition, numbers and reading order.");
  expect([...held]).toEqual([]);
}, 240_000);
