// Characters that no written file may carry in text it did not make: the C0 controls other
// than tab, line feed and carriage return, DEL and the C1 controls, and the noncharacters
// U+FFFE and U+FFFF. XML 1.0 forbids the C0 ones and the two noncharacters outright (one of
// them makes an office suite refuse the whole file); the rest show as nothing or as boxes.

/** The removed characters as the body of a regular-expression character class. */
export const CONTROL_CHARACTER_CLASS = "\\u0000-\\u0008\\u000B\\u000C\\u000E-\\u001F\\u007F-\\u009F\\uFFFE\\uFFFF";

const CONTROLS = new RegExp(`[${CONTROL_CHARACTER_CLASS}]`, "g");

export function withoutControlCharacters(text: string): string {
  return text.replace(CONTROLS, "");
}
