// The page's main module blocks rendering until it has run: it puts the page's own style sheet in
// (see shell/page-styles.ts), so nothing may be drawn before it. Vite writes the entry's script
// tag itself and keeps no attribute of the markup's, so the attribute is added here.
import type { Plugin } from "vite";

// The entry as the markup has it, and as the build writes it.
const ENTRY_SCRIPT = /<script type="module"([^>]*\bsrc="(?:\/src\/main\.ts|\/assets\/index-[^"/]*\.js)")/;

export function markEntryRenderBlocking(html: string): string {
  const entry = ENTRY_SCRIPT.exec(html);
  if (!entry) throw new Error("index.html has no entry module script to mark render-blocking");
  if (/\bblocking=/.test(entry[0])) return html;
  return html.replace(ENTRY_SCRIPT, '<script type="module" blocking="render"$1');
}

export function renderBlockingEntry(): Plugin {
  return {
    name: "quorvalex-render-blocking-entry",
    transformIndexHtml: { order: "post", handler: markEntryRenderBlocking },
  };
}
