// A web or mail address pasted over selected text becomes a Markdown link around that text.

const wholeAddress = /^(?:https?:\/\/|mailto:)\S+$/i;

/** The Markdown link for pasting `pasted` over `selected`, or null when the paste is not one address over text. */
export function linkFromPaste(selected: string, pasted: string): string | null {
  const label = selected.trim();
  const target = pasted.trim();
  if (label === "" || !wholeAddress.test(target)) return null;
  const escapedLabel = label.replace(/\\/g, "\\\\").replace(/]/g, "\\]");
  const escapedTarget = target.replace(/\(/g, "%28").replace(/\)/g, "%29");
  return `[${escapedLabel}](${escapedTarget})`;
}
