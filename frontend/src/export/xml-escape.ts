// Text for an XML element or attribute that the writer did not make: control characters
// removed, the five markup characters escaped.
import { withoutControlCharacters } from "../shared/control-characters";

export function escapeXml(text: string): string {
  return withoutControlCharacters(text)
    .replace(/&/g, "&amp;")
    .replace(/</g, "&lt;")
    .replace(/>/g, "&gt;")
    .replace(/"/g, "&quot;")
    .replace(/'/g, "&apos;");
}
