// The Publisher bridge in the real program: the page submits a job and runs its
// webhook delivery against a local HTTPS receiver (trusted through a test CA
// passed on the command line), which checks the signature over the exact bytes.
import { mkdtemp, readFile, rm, stat } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, test } from "vitest";
import { startApp, type App } from "./harness";
import { makeCa, startWebhookReceiver, type WebhookReceiver } from "./publisher-peers";

const SECRET = "e2e-webhook-secret-".padEnd(40, "x");

let app: App;
let files: string;
let receiver: WebhookReceiver;
let endpoint: string;
let received: WebhookReceiver["received"];

beforeAll(async () => {
  files = await mkdtemp(join(tmpdir(), "quorvalex-publisher-"));
  const pki = await makeCa(files);
  receiver = await startWebhookReceiver(pki, SECRET, "receipt-1");
  endpoint = receiver.endpoint;
  received = receiver.received;
  app = await startApp({
    args: [`--publisher-test-ca=${pki.ca}`],
    beforeLaunch: async (env) => {
      env.QUORVALEX_PUBLISHER_DATA_DIR = join(files, "data", "publisher");
    },
  });
});
afterAll(async () => {
  await app?.stop();
  await receiver?.close();
  await rm(files, { recursive: true, force: true });
});

test("the page submits a job and runs its signed webhook delivery; the history reads back", async () => {
  const request = (body: unknown) => app.invoke("publisher_request", { request: body });
  const submission = {
    id: "e2e-1",
    title: "Hello",
    markdown: "# Hi",
    targets: [{ platform: "webhook", mode: "webhook", endpoint }],
  };
  const submitted = await request({ op: "submit", submission });
  expect(submitted.ok).toBe(true);

  const ran = await request({
    op: "run_next",
    id: "e2e-1",
    confirmed: true,
    network: { mode: "direct" },
    credentials: { webhook: SECRET },
  });
  expect(ran).toMatchObject({ ok: true, value: { deliveries: [{ status: "accepted", remote_id: "receipt-1" }] } });
  expect(received).toHaveLength(1);
  expect(received[0].headers["idempotency-key"]).toBe("e2e-1-webhook");
  expect(JSON.parse(received[0].body)).toMatchObject({ event: "publication.requested", job_id: "e2e-1", version: 1 });

  // The history: owner-only folder, compact, keys sorted, and read back by the engine's strict reader.
  const folder = join(files, "data", "publisher");
  expect((await stat(folder)).mode & 0o777).toBe(0o700);
  const history = await readFile(join(folder, "jobs.json"), "utf8");
  expect(history.startsWith('{"jobs":[{"created_at":')).toBe(true);
  expect(history.endsWith(',"version":4}')).toBe(true);
  expect(history).not.toContain(SECRET);
  const listed = await request({ op: "list" });
  expect(listed).toEqual({ ok: true, value: [ran.ok ? ran.value : null] });
  expect(JSON.parse(history).jobs).toEqual(listed.ok ? listed.value : null);
});
