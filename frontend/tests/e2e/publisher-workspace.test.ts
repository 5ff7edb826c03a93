// The Publisher workspace in the real program: an article taken from the Writer goes to a
// local HTTPS webhook receiver and to an assisted destination; the signed request arrives,
// the job shows its results, Copy puts the assisted version on the X display's clipboard,
// and Check route goes through a local proxy. An accepted delivery whose receiver then goes
// silent can still be cleared by the user and its job archived.
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { createServer as createHttpServer, type Server as HttpServer } from "node:http";
import { createServer, type Server } from "node:https";
import { connect, type AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { showWorkspace, startApp, waitFor, type App } from "./harness";
import { makeCa, startWebhookReceiver, type TestCa, type WebhookReceiver } from "./publisher-peers";
import { ROUTE_CHECK_SITE } from "../../src/publisher/network-form";
import { writerText } from "./writer-text";

const SECRET = "workspace-signing-secret-".padEnd(40, "s");
const ROUTE_HOST = new URL(ROUTE_CHECK_SITE).hostname;

let app: App;
let files: string;
let pki: TestCa;
let receiver: WebhookReceiver;
let routeSite: Server;
let proxy: HttpServer;
let endpoint: string;
let received: WebhookReceiver["received"];
const tunnels: string[] = [];
const routeRequests: string[] = [];

const port = (server: { address(): unknown }) => (server.address() as AddressInfo).port;
const listen = (server: { listen(port: number, host: string, done: () => void): unknown }) =>
  new Promise<void>((done) => server.listen(0, "127.0.0.1", done));

beforeAll(async () => {
  files = await mkdtemp(join(tmpdir(), "quorvalex-publisher-ui-"));
  pki = await makeCa(files);
  receiver = await startWebhookReceiver(pki, SECRET, "receipt-7");
  endpoint = receiver.endpoint;
  received = receiver.received;

  // The route check's public site, played on loopback under its own name; only a proxy
  // that tunnels to it can reach it.
  const site = await pki.issue(ROUTE_HOST, [`DNS:${ROUTE_HOST}`]);
  routeSite = createServer({ key: await readFile(site.key), cert: await readFile(site.cert) }, (request, response) => {
    routeRequests.push(`${request.method} ${request.url}`);
    response.writeHead(403).end();
  });
  await listen(routeSite);
  // An HTTP proxy that tunnels every CONNECT to that site, whatever it names.
  proxy = createHttpServer((_, response) => response.writeHead(405).end());
  proxy.on("connect", (request, client) => {
    tunnels.push(request.url ?? "");
    const upstream = connect(port(routeSite), "127.0.0.1", () => {
      client.write("HTTP/1.1 200 Connection established\r\n\r\n");
      upstream.pipe(client);
      client.pipe(upstream);
    });
    upstream.on("error", () => client.destroy());
    client.on("error", () => upstream.destroy());
  });
  await listen(proxy);

  app = await startApp({
    args: [`--publisher-test-ca=${pki.ca}`],
    beforeLaunch: async (env) => {
      env.QUORVALEX_PUBLISHER_DATA_DIR = join(files, "data");
    },
  });
});
afterAll(async () => {
  await app?.stop();
  await receiver?.close();
  for (const server of [routeSite, proxy]) await new Promise((done) => server?.close(done));
  await rm(files, { recursive: true, force: true });
});

const text = (css: string) => app.execute<string>((css: string) => document.querySelector(css)?.textContent ?? "", css);
const value = (css: string) => app.execute<string>((css: string) => document.querySelector<HTMLInputElement>(css)!.value, css);
const publishMessage = () => text("#publish-message");
/** Picks a list entry the way the list's change reaches the page. */
const select = (css: string, entry: string) => app.execute((css: string, entry: string) => {
  const list = document.querySelector<HTMLSelectElement>(css)!;
  list.value = entry;
  list.dispatchEvent(new Event("change", { bubbles: true }));
}, css, entry);
const openDetails = (css: string) => app.execute((css: string) => { document.querySelector<HTMLDetailsElement>(css)!.open = true; }, css);
const idle = () => waitFor(() => app.execute<boolean>(() => !document.querySelector<HTMLButtonElement>("#publish-refresh")!.disabled), "the Publisher to be idle");

async function clipboard(): Promise<string> {
  const reader = app.spawn(["-o", "-selection", "clipboard"], { command: "xclip" });
  const { code } = await reader.exited;
  if (code !== 0) throw new Error(`xclip failed: ${reader.stderr()}`);
  return reader.stdout();
}

test("an article from the Writer reaches a signed webhook and an assisted copy, and the route check uses the proxy", async () => {
  await showWorkspace(app, "publisher");
  await idle();

  // Prepare content from the Writer document.
  await app.click("#publish-use-writer");
  const writerShown = await writerText(app);
  expect(await value("#publish-title")).toBe("Untitled");
  expect(await value("#publish-markdown")).toBe(writerShown);

  // A webhook to the local receiver, and LinkedIn as an assisted copy.
  await openDetails(".publish-group:nth-of-type(3)");
  await app.click("#publish-webhook");
  await select("#publish-webhook-mode", "webhook");
  await app.type("#publish-webhook-site", endpoint);
  await app.type("#publish-webhook-secret", SECRET);
  await openDetails(".publish-group:nth-of-type(2)");
  await app.click("#publish-linkedin");
  await select("#publish-linkedin-mode", "assisted");
  await waitFor(async () => (await text("#publish-ready-hint")) === "Ready to queue for the selected destinations.", "the form to be ready");

  await app.click("#publish-queue");
  await waitFor(async () => (await publishMessage()) === "Snapshot queued. Run it in step 4 when ready.", "the queued snapshot");
  await idle();

  // Nothing leaves before the dialog is answered.
  await app.click(".publish-job .button-row > button");
  await waitFor(() => app.execute<boolean>(() => document.querySelector<HTMLDialogElement>("#publish-confirm")!.open), "the confirm dialog");
  expect(await text("#publish-confirm-summary")).toBe(`Untitled — Webhook (${endpoint})`);
  expect(received).toHaveLength(0);
  await app.click("#publish-confirm-send");
  await waitFor(async () => (await publishMessage()) === "Job processed. Review the platform results below.", "the run to finish");
  await idle();

  expect(received).toHaveLength(1);
  const payload = JSON.parse(received[0]!.body);
  expect(payload).toMatchObject({ event: "publication.requested", version: 1 });
  expect(JSON.stringify(payload)).toContain("Untitled");
  const outcomes = await app.execute<string[]>(() =>
    [...document.querySelectorAll(".publish-job .publish-results tbody td:nth-child(3)")].map((cell) => cell.textContent ?? ""));
  expect(outcomes).toEqual(["Accepted - publication not confirmed", "Ready for assisted review"]);
  expect(await text(".publish-job .publish-results tbody td:nth-child(4)")).toBe("receipt-7");
  // The secret is not kept anywhere the page or the history can show it.
  expect(await readFile(join(files, "data", "jobs.json"), "utf8")).not.toContain(SECRET);
  expect(await app.execute<string>(() => document.getElementById("publish-jobs")!.textContent ?? "")).not.toContain(SECRET);
  const stored = await app.execute<string>(() => JSON.stringify({ ...localStorage, ...sessionStorage }));
  expect(stored).not.toContain(SECRET);

  // The assisted version, generated and copied inside the click.
  await openDetails("#publish-linkedin-assisted .publish-version");
  await app.click("#publish-linkedin-assisted .publish-version > button");
  await idle();
  const version = await value("#publish-linkedin-assisted .publish-version-text");
  expect(version.startsWith("Untitled\n\n")).toBe(true);
  await app.click("#publish-linkedin-assisted .publish-version .button-row > button");
  await waitFor(async () => (await text("#publish-linkedin-assisted .publish-version-status")).startsWith("Version copied."), "the copy");
  expect(await clipboard()).toBe(version);

  // Check route through the local proxy.
  await openDetails(".publish-network");
  await select("#publish-network-mode", "custom");
  const proxyUrl = `http://127.0.0.1:${port(proxy)}`;
  await app.type("#publish-network-proxy", proxyUrl);
  expect(await value("#publish-network-proxy")).toBe(proxyUrl);
  await app.click("#publish-network-check");
  await waitFor(async () => (await text("#publish-network-message")) !== "", "the route check");
  // Together, so a failed check says whether the proxy was reached at all.
  expect({ message: await text("#publish-network-message"), tunnels }).toEqual({
    message: "Platform responded. Account authorization has not been checked.",
    tunnels: [`${ROUTE_HOST}:443`],
  });
  expect(routeRequests).toHaveLength(1);
  expect(routeRequests[0]!.startsWith("HEAD ")).toBe(true);
});

test("an accepted delivery whose receiver then stops answering is checked, marked checked by the user and archived", async () => {
  const silent = await startWebhookReceiver(pki, SECRET, "receipt-9");
  try {
    await showWorkspace(app, "publisher");
    await idle();
    await app.execute(() => {
      for (const id of ["publish-title", "publish-markdown"]) {
        const field = document.getElementById(id) as HTMLInputElement;
        field.value = "";
        field.dispatchEvent(new Event("input", { bubbles: true }));
      }
      for (const box of document.querySelectorAll<HTMLInputElement>("#publish-targets input[type=checkbox]:checked")) box.click();
    });
    await select("#publish-network-mode", "system");
    await app.type("#publish-title", "Receipt check");
    await app.type("#publish-markdown", "Body");
    await openDetails(".publish-group:nth-of-type(3)");
    await app.click("#publish-webhook");
    await select("#publish-webhook-mode", "webhook");
    await app.execute((endpoint: string, secret: string) => {
      for (const [id, text] of [["publish-webhook-site", endpoint], ["publish-webhook-secret", secret]] as const) {
        const field = document.getElementById(id) as HTMLInputElement;
        field.value = text;
        field.dispatchEvent(new Event("input", { bubbles: true }));
      }
    }, silent.endpoint, SECRET);
    await waitFor(async () => (await text("#publish-ready-hint")) === "Ready to queue for the selected destinations.", "the form to be ready");
    await app.click("#publish-queue");
    await waitFor(async () => (await publishMessage()) === "Snapshot queued. Run it in step 4 when ready.", "the queued snapshot");
    await idle();

    const newest = ".publish-job:first-of-type";
    const action = (label: string) => `${newest} [data-focus-key$=":${label}"]`;
    const card = () => text(`${newest} .publish-delivery`);
    await app.click(action("Run queued deliveries"));
    await waitFor(() => app.execute<boolean>(() => document.querySelector<HTMLDialogElement>("#publish-confirm")!.open), "the confirm dialog");
    await app.click("#publish-confirm-send");
    await waitFor(async () => (await publishMessage()) === "Job processed. Review the platform results below.", "the run to finish");
    await idle();
    expect(await card()).toContain("Accepted - publication not confirmed");
    expect(silent.received).toHaveLength(1);

    // The receiver goes silent: the check changes only the message, and archiving is not offered.
    silent.stopAnswering();
    await app.click(action("Check destination status"));
    await waitFor(() => app.execute<boolean>(() => document.querySelector<HTMLDialogElement>("#publish-confirm")!.open), "the status-check dialog");
    expect(await text("#publish-confirm-title")).toBe("Check destination status?");
    await app.click("#publish-confirm-send");
    await waitFor(async () => (await card()).includes("Status could not be verified. Check the destination before retrying."), "the unverified check");
    await idle();
    expect(silent.received).toHaveLength(2);
    expect(JSON.parse(silent.received[1]!.body)).toMatchObject({ event: "publication.status_requested", remote_id: "receipt-9" });
    expect(await card()).toContain("Accepted - publication not confirmed");
    expect(await app.execute<number>((css: string) => document.querySelectorAll(css).length, action("Archive record"))).toBe(0);

    // The user checked the destination themselves: the delivery settles and the job can go.
    await app.click(action("I checked the platform"));
    await waitFor(async () => (await card()).includes("Marked reviewed"), "the reviewed delivery");
    await idle();
    await app.click(action("Archive record"));
    await waitFor(async () => !(await app.execute<string>(() => document.getElementById("publish-jobs")!.textContent ?? "")).includes("Receipt check"), "the archived job");
    const history = JSON.parse(await readFile(join(files, "data", "jobs.json"), "utf8")) as { jobs: { submission: { title: string } }[] };
    expect(history.jobs.map((job) => job.submission.title)).not.toContain("Receipt check");
  } finally {
    await silent.close();
  }
});
