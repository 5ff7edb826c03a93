// Clipboard writes that keep the user's click. The web view refuses a write made after a
// native round trip, so the write starts at once, inside the click, with a clipboard item
// whose content is still being made; a failure of that content fails the write.

function blobOf(type: string, text: Promise<string>): Promise<Blob> {
  return text.then((value) => new Blob([value], { type }));
}

function canWriteItems(): boolean {
  return typeof ClipboardItem !== "undefined" && typeof navigator.clipboard?.write === "function";
}

/** Whether one clipboard item can hold both HTML and plain text. */
export function supportsFormattedCopy(): boolean {
  if (!canWriteItems()) return false;
  const supports = (ClipboardItem as { supports?: (type: string) => boolean }).supports;
  return typeof supports !== "function" || supports("text/html");
}

function write(items: Record<string, Promise<Blob>>, fallback: Promise<string>): Promise<void> {
  if (canWriteItems()) return navigator.clipboard.write([new ClipboardItem(items)]);
  if (!navigator.clipboard) return Promise.reject(new Error("The clipboard is not available in this window."));
  return fallback.then((text) => navigator.clipboard.writeText(text));
}

/**
 * Starts copying `text` now and settles once it is written. Call it before the first await
 * of a click's handler; await `text` itself first, so that its own failure is the one shown.
 */
export function copyText(text: Promise<string>): Promise<void> {
  const written = write({ "text/plain": blobOf("text/plain", text) }, text);
  written.catch(() => undefined);
  return written;
}

/** As `copyText`, with one item holding the HTML and its plain text. */
export function copyFormatted(content: Promise<{ html: string; text: string }>): Promise<void> {
  const text = content.then((value) => value.text);
  const written = write({ "text/html": blobOf("text/html", content.then((value) => value.html)), "text/plain": blobOf("text/plain", text) }, text);
  written.catch(() => undefined);
  return written;
}
