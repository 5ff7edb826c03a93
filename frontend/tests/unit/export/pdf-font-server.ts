// The PDF fonts served over HTTP on 127.0.0.1 as the program serves them, so the PDF job
// runs in tests exactly as in its worker, fetching "../fonts/" relative to its own address.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { fileURLToPath } from "node:url";
import { pdfFontFiles } from "../../../plugins/pdf-fonts";

export interface FontServer {
  /** An address whose "../fonts/" holds the fonts, like the built worker's. */
  workerAddress: string;
  /** An address whose "../fonts/" answers 404. */
  missingAddress: string;
  close(): Promise<void>;
}

export async function startFontServer(): Promise<FontServer> {
  const { files } = pdfFontFiles(fileURLToPath(new URL("../../..", import.meta.url)));
  const server: Server = createServer((request, response) => {
    const file = files.get((request.url ?? "").slice(1));
    // One request a connection: a reused connection that the server times out would fail a fetch.
    const body = file ?? "not found";
    response.writeHead(file ? 200 : 404, { "Content-Type": "font/ttf", "Content-Length": Buffer.byteLength(body), Connection: "close" });
    response.end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    workerAddress: `${origin}/assets/pdf.worker.js`,
    missingAddress: `${origin}/elsewhere/assets/pdf.worker.js`,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
