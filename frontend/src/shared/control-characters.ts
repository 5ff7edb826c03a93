// Control characters that no HTML page or XML part may carry (tab, line feed and carriage
// return are kept): a formula's source is written out in fallbacks exactly as typed.
const FORBIDDEN_CONTROLS = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F-\u009F]/g;

export function withoutControlCharacters(text: string): string {
  return text.replace(FORBIDDEN_CONTROLS, "");
}
