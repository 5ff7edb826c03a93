// The Publisher bridge in the real program: the page submits a job and runs its
// webhook delivery against a local HTTPS receiver (trusted through a test CA
// passed on the command line), which checks the signature over the exact bytes.
import { execFile } from "node:child_process";
import { createHmac } from "node:crypto";
import { mkdtemp, readFile, rm, stat, writeFile } from "node:fs/promises";
import { createServer, type Server } from "node:https";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import { afterAll, beforeAll, expect, test } from "vitest";
import { startApp, type App } from "./harness";

const run = promisify(execFile);
const SECRET = "e2e-webhook-secret-".padEnd(40, "x");

let app: App;
let files: string;
let receiver: Server;
let endpoint: string;
const received: { headers: Record<string, string | string[] | undefined>; body: string }[] = [];

async function makeCa(dir: string): Promise<{ ca: string; key: string; cert: string }> {
  const ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"];
  await writeFile(join(dir, "server.ext"), "subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  await run("openssl", ["req", "-x509", ...ec, "-keyout", join(dir, "ca.key"), "-out", join(dir, "ca.pem"), "-days", "2", "-subj", "/CN=Quorvalex-E2E-CA"]);
  await run("openssl", ["req", ...ec, "-keyout", join(dir, "server.key"), "-out", join(dir, "server.csr"), "-subj", "/CN=localhost"]);
  await run("openssl", ["x509", "-req", "-in", join(dir, "server.csr"), "-CA", join(dir, "ca.pem"), "-CAkey", join(dir, "ca.key"),
    "-CAcreateserial", "-days", "2", "-out", join(dir, "server.pem"), "-extfile", join(dir, "server.ext")]);
  return { ca: join(dir, "ca.pem"), key: join(dir, "server.key"), cert: join(dir, "server.pem") };
}

beforeAll(async () => {
  files = await mkdtemp(join(tmpdir(), "quorvalex-publisher-"));
  const pki = await makeCa(files);
  receiver = createServer({ key: await readFile(pki.key), cert: await readFile(pki.cert) }, (request, response) => {
    const chunks: Buffer[] = [];
    request.on("data", (chunk: Buffer) => chunks.push(chunk));
    request.on("end", () => {
      const body = Buffer.concat(chunks).toString("utf8");
      received.push({ headers: request.headers, body });
      const signature = "v1=" + createHmac("sha256", SECRET).update(`${request.headers["x-quorvalex-timestamp"]}.${body}`).digest("hex");
      const signed = signature === request.headers["x-quorvalex-signature"];
      response.writeHead(signed ? 200 : 401, { "Content-Type": "application/json" });
      response.end(JSON.stringify(signed
        ? { version: 1, idempotency_key: request.headers["idempotency-key"], status: "accepted", remote_id: "receipt-1" }
        : { error: "bad signature" }));
    });
  });
  await new Promise<void>((done) => receiver.listen(0, "127.0.0.1", done));
  endpoint = `https://localhost:${(receiver.address() as AddressInfo).port}/hook`;
  app = await startApp({
    args: [`--publisher-test-ca=${pki.ca}`],
    beforeLaunch: async (env) => {
      env.QUORVALEX_PUBLISHER_DATA_DIR = join(files, "data", "publisher");
    },
  });
});
afterAll(async () => {
  await app?.stop();
  await new Promise((done) => receiver?.close(done));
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
