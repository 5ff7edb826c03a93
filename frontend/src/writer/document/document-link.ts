// Web links in the preview open in the desktop's default browser.
import { invokeCommand, isDesktop } from "../../page/bridge";
import { setStatus } from "../../page/status";

export async function openDocumentLink(url: string): Promise<void> {
  if (!isDesktop) throw new Error("Open document links from the desktop app.");
  await invokeCommand("open_document_link", { url });
  setStatus("Opened link in your default browser.");
}
