// Local peers of the Publisher's e2e tests: a throwaway certificate authority made with
// openssl, and an HTTPS webhook receiver that checks the signature over the exact bytes.
import { execFile } from "node:child_process";
import { createHmac } from "node:crypto";
import { readFile, writeFile } from "node:fs/promises";
import { createServer, type Server } from "node:https";
import type { AddressInfo } from "node:net";
import { join } from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);
const EC = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"];

export interface TestCa {
  /** The CA certificate, for `--publisher-test-ca`. */
  ca: string;
  /** Makes a server key and certificate in `dir` for the given names (DNS names or IPs). */
  issue(name: string, subjectAltNames: string[]): Promise<{ key: string; cert: string }>;
}

export async function makeCa(dir: string): Promise<TestCa> {
  const ca = join(dir, "ca.pem");
  const caKey = join(dir, "ca.key");
  await run("openssl", ["req", "-x509", ...EC, "-keyout", caKey, "-out", ca, "-days", "2", "-subj", "/CN=Quorvalex-E2E-CA"]);
  return {
    ca,
    async issue(name, subjectAltNames) {
      const key = join(dir, `${name}.key`);
      const cert = join(dir, `${name}.pem`);
      const ext = join(dir, `${name}.ext`);
      await writeFile(ext, `subjectAltName=${subjectAltNames.join(",")}\nbasicConstraints=CA:FALSE\n`);
      await run("openssl", ["req", ...EC, "-keyout", key, "-out", join(dir, `${name}.csr`), "-subj", `/CN=${name}`]);
      await run("openssl", ["x509", "-req", "-in", join(dir, `${name}.csr`), "-CA", ca, "-CAkey", caKey,
        "-CAcreateserial", "-days", "2", "-out", cert, "-extfile", ext]);
      return { key, cert };
    },
  };
}

export interface WebhookReceiver {
  server: Server;
  endpoint: string;
  received: { headers: Record<string, string | string[] | undefined>; body: string }[];
  /** From now on, reads each request and then drops the connection without an answer. */
  stopAnswering(): void;
  close(): Promise<void>;
}

/** Answers a correctly signed request with an accepted receipt, anything else with 401. */
export async function startWebhookReceiver(ca: TestCa, secret: string, remoteId: string): Promise<WebhookReceiver> {
  const local = await ca.issue("localhost", ["DNS:localhost", "IP:127.0.0.1"]);
  const received: WebhookReceiver["received"] = [];
  let answering = true;
  const server = createServer({ key: await readFile(local.key), cert: await readFile(local.cert) }, (request, response) => {
    const chunks: Buffer[] = [];
    request.on("data", (chunk: Buffer) => chunks.push(chunk));
    request.on("end", () => {
      const body = Buffer.concat(chunks).toString("utf8");
      received.push({ headers: request.headers, body });
      if (!answering) {
        request.socket.destroy();
        return;
      }
      const signature = "v1=" + createHmac("sha256", secret).update(`${request.headers["x-quorvalex-timestamp"]}.${body}`).digest("hex");
      const signed = signature === request.headers["x-quorvalex-signature"];
      response.writeHead(signed ? 200 : 401, { "Content-Type": "application/json" });
      response.end(JSON.stringify(signed
        ? { version: 1, idempotency_key: request.headers["idempotency-key"], status: "accepted", remote_id: remoteId }
        : { error: "bad signature" }));
    });
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  return {
    server,
    endpoint: `https://localhost:${(server.address() as AddressInfo).port}/hook`,
    received,
    stopAnswering: () => { answering = false; },
    close: () => new Promise((done) => server.close(() => done())),
  };
}
