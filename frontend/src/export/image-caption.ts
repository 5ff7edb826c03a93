// The text that stands for an image a writer does not embed.

/** Its label, and where it lives unless that is a data URL: the bytes themselves tell a reader nothing. */
export function imageCaptionText(label: string, source: string): string {
  return /^data:/i.test(source) ? `[Image: ${label}]` : `[Image: ${label} — ${source}]`;
}
