// One page server for every file of a browser-test run. Its first page load waits until
// the libraries are bundled and the page's modules transformed, so no test file pays for
// that, nor races another for it.
import { chromium } from "playwright-core";
import { chromiumArgs, PAGE_ORIGIN_VARIABLE, PAGE_TIMEOUT_MS } from "./harness";
import { startPageServer } from "./page-server";

export default async function setup(): Promise<() => Promise<void>> {
  const server = await startPageServer();
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: chromiumArgs });
  try {
    const page = await browser.newPage();
    page.setDefaultTimeout(PAGE_TIMEOUT_MS);
    await page.goto(server.origin + "/index.html");
    await page.waitForSelector(".cm-content");
  } finally {
    await browser.close();
  }
  process.env[PAGE_ORIGIN_VARIABLE] = server.origin;
  return () => server.close();
}
