// Characters that XML 1.0 forbids anywhere in a document: the C0 controls other than tab,
// line feed and carriage return, and U+FFFE and U+FFFF. One of them makes an office suite
// refuse the whole file, so every writer of XML removes them from text it did not make.

/** The forbidden characters as the body of a regular-expression character class. */
export const XML_FORBIDDEN_CLASS = "\\u0000-\\u0008\\u000B\\u000C\\u000E-\\u001F\\uFFFE\\uFFFF";

const FORBIDDEN = new RegExp(`[${XML_FORBIDDEN_CLASS}]`, "g");

export function stripXmlForbidden(text: string): string {
  return text.replace(FORBIDDEN, "");
}
