// "md": the text itself as UTF-8; relative image references stay as written.
import type { FormatWriter } from "../format-writers";

export const writeMarkdown: FormatWriter = (text) => new TextEncoder().encode(text);
