// Office Math (OMML) as TeX for the preview's formulas: runs, fractions, scripts, radicals,
// n-ary operators, delimiters, matrices, accents, bars, functions and limits. An equation
// holding anything else becomes its plain text, so no equation is lost.

export const OFFICE_MATH_NS = "http://schemas.openxmlformats.org/officeDocument/2006/math";

class Unmapped extends Error {}

// TeX's own characters, and the Unicode symbols whose commands read better in the source.
const CHARACTERS: Record<string, string> = {
  "\\": "\\backslash ", "{": "\\{", "}": "\\}", "#": "\\#", $: "\\$", "%": "\\%", "&": "\\&", _: "\\_",
  "^": "\\hat{}", "~": "\\sim ", "\u2212": "-", "\u00d7": "\\times ", "\u00b7": "\\cdot ", "\u22c5": "\\cdot ",
  "\u00b1": "\\pm ", "\u2213": "\\mp ", "\u2264": "\\le ", "\u2265": "\\ge ", "\u2260": "\\ne ", "\u2248": "\\approx ",
  "\u2261": "\\equiv ", "\u221e": "\\infty ", "\u2192": "\\to ", "\u2190": "\\leftarrow ", "\u21d2": "\\Rightarrow ",
  "\u21d4": "\\Leftrightarrow ", "\u2208": "\\in ", "\u2209": "\\notin ", "\u2282": "\\subset ", "\u2286": "\\subseteq ",
  "\u222a": "\\cup ", "\u2229": "\\cap ", "\u2200": "\\forall ", "\u2203": "\\exists ", "\u2202": "\\partial ",
  "\u2207": "\\nabla ", "\u2026": "\\ldots ", "\u22ef": "\\cdots ", "\u2032": "'", "\u2061": "", "\u2062": "", "\u2063": "",
  "\u00a0": "~",
};

const LARGE_OPERATORS: Record<string, string> = {
  "\u2211": "\\sum", "\u220f": "\\prod", "\u2210": "\\coprod", "\u222b": "\\int", "\u222c": "\\iint", "\u222d": "\\iiint",
  "\u222e": "\\oint", "\u22c3": "\\bigcup", "\u22c2": "\\bigcap", "\u22c1": "\\bigvee", "\u22c0": "\\bigwedge",
  "\u2a01": "\\bigoplus", "\u2a02": "\\bigotimes", "\u2a00": "\\bigodot",
};

const FUNCTIONS = new Set([
  "sin", "cos", "tan", "cot", "sec", "csc", "arcsin", "arccos", "arctan", "sinh", "cosh", "tanh", "coth",
  "log", "ln", "lg", "exp", "lim", "max", "min", "sup", "inf", "det", "dim", "ker", "deg", "gcd", "arg", "Pr",
]);
const LIMIT_FUNCTIONS = new Set(["lim", "max", "min", "sup", "inf", "det", "gcd", "Pr"]);

const ACCENTS: Record<string, string> = {
  "\u0302": "\\hat", "^": "\\hat", "\u02c6": "\\hat", "\u0303": "\\tilde", "~": "\\tilde", "\u02dc": "\\tilde",
  "\u0307": "\\dot", "\u02d9": "\\dot", "\u0308": "\\ddot", "\u00a8": "\\ddot", "\u20d7": "\\vec", "\u2192": "\\vec",
  "\u0304": "\\bar", "\u0305": "\\bar", "\u00af": "\\bar", "\u203e": "\\bar", "\u0301": "\\acute", "\u00b4": "\\acute",
  "\u0300": "\\grave", "`": "\\grave", "\u030c": "\\check", "\u02c7": "\\check", "\u0306": "\\breve", "\u02d8": "\\breve",
};

const DELIMITERS: Record<string, string> = {
  "": ".", "(": "(", ")": ")", "[": "[", "]": "]", "{": "\\{", "}": "\\}", "|": "|", "\u2016": "\\|",
  "\u27e8": "\\langle", "\u2329": "\\langle", "\u27e9": "\\rangle", "\u232a": "\\rangle", "\u230a": "\\lfloor",
  "\u230b": "\\rfloor", "\u2308": "\\lceil", "\u2309": "\\rceil", "/": "/",
};

function children(element: Element): Element[] {
  const found: Element[] = [];
  for (let child = element.firstElementChild; child; child = child.nextElementSibling) {
    if (child.namespaceURI === OFFICE_MATH_NS) found.push(child);
  }
  return found;
}

function part(element: Element, name: string): Element | undefined {
  return children(element).find((child) => child.localName === name);
}

/** A property's value: m:val of the named child of the element's property block. */
function property(element: Element, name: string): string | null {
  const properties = part(element, `${element.localName}Pr`);
  const found = properties && part(properties, name);
  return found ? (found.getAttributeNS(OFFICE_MATH_NS, "val") ?? found.getAttribute("m:val") ?? "") : null;
}

const isOn = (value: string | null) => value !== null && !["0", "off", "false"].includes(value);

const isLetter = (code: number) => (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a);

/** Whether `text` ends with a command name such as \\alpha, looking back from its end only. */
function endsWithCommand(text: string): boolean {
  let at = text.length;
  while (at > 0 && isLetter(text.charCodeAt(at - 1))) at--;
  return at < text.length && text[at - 1] === "\\";
}

/** Joins TeX pieces, keeping a command name apart from a letter that follows it. */
function join(pieces: readonly string[]): string {
  let out = "";
  for (const piece of pieces) {
    if (piece === "") continue;
    if (isLetter(piece.charCodeAt(0)) && endsWithCommand(out)) out += " ";
    out += piece;
  }
  return out;
}

function plainText(element: Element): string {
  let text = "";
  for (const t of Array.from(element.getElementsByTagNameNS(OFFICE_MATH_NS, "t"))) text += t.textContent ?? "";
  return text;
}

function characters(text: string): string {
  return join(Array.from(text, (ch) => CHARACTERS[ch] ?? LARGE_OPERATORS[ch] ?? ch)).trim();
}

/** Text for \\text{}, where only braces, backslashes and dollar signs are active. */
function textMode(text: string): string {
  return `\\text{${text.replace(/[\\{}$]/g, (ch) => (ch === "\\" ? "/" : `\\${ch}`))}}`;
}

function runTex(run: Element): string {
  const text = plainText(run);
  const properties = part(run, "rPr");
  if (properties && part(properties, "nor")) return text.trim() === "" ? "" : textMode(text);
  if (FUNCTIONS.has(text)) return `\\${text}`;
  const style = property(run, "sty");
  const tex = characters(text);
  if ((style === "p" || style === "b") && /[A-Za-z]{2,}/.test(text)) return `\\math${style === "p" ? "rm" : "bf"}{${tex}}`;
  return tex;
}

/** TeX of the content of an argument: an element whose children are a formula's parts. */
function content(element: Element | undefined): string {
  if (!element) return "";
  return join(children(element).map(tex));
}

/** An argument in braces unless it is one letter, digit or command. */
function group(text: string): string {
  return /^(?:[\p{L}\p{N}]|\\[A-Za-z]+)$/u.test(text) ? text : `{${text}}`;
}

function delimiter(character: string | null, fallback: string): string {
  const chosen = character ?? fallback;
  const mapped = DELIMITERS[chosen];
  if (mapped === undefined) throw new Unmapped();
  return mapped;
}

function fraction(element: Element): string {
  const numerator = content(part(element, "num"));
  const denominator = content(part(element, "den"));
  switch (property(element, "type")) {
    case "noBar":
      return `\\genfrac{}{}{0pt}{}{${numerator}}{${denominator}}`;
    case "lin":
      return `${group(numerator)}/${group(denominator)}`;
    default:
      return `\\frac{${numerator}}{${denominator}}`;
  }
}

function nary(element: Element): string {
  const symbol = property(element, "chr") ?? "\u222b";
  const command = LARGE_OPERATORS[symbol] ?? (symbol === "" ? "" : characters(symbol));
  const limits = property(element, "limLoc") === "undOvr" && command.includes("int") ? "\\limits" : "";
  const lower = isOn(property(element, "subHide")) ? "" : content(part(element, "sub"));
  const upper = isOn(property(element, "supHide")) ? "" : content(part(element, "sup"));
  return join([
    command + limits,
    lower === "" ? "" : `_{${lower}}`,
    upper === "" ? "" : `^{${upper}}`,
    " ",
    group(content(part(element, "e"))),
  ]);
}

function delimited(element: Element): string {
  const open = delimiter(property(element, "begChr"), "(");
  const close = delimiter(property(element, "endChr"), ")");
  const separator = property(element, "sepChr") ?? "|";
  const between = separator === "|" ? " \\middle| " : ` ${characters(separator)} `;
  const parts = children(element).filter((child) => child.localName === "e").map(content);
  return `\\left${open} ${parts.join(between)} \\right${close}`;
}

function matrix(element: Element): string {
  const rows = children(element)
    .filter((child) => child.localName === "mr")
    .map((row) => children(row).filter((cell) => cell.localName === "e").map(content).join(" & "));
  return `\\begin{matrix} ${rows.join(" \\\\ ")} \\end{matrix}`;
}

function accent(element: Element): string {
  const symbol = property(element, "chr") ?? "\u0302";
  const command = ACCENTS[symbol];
  const base = content(part(element, "e"));
  return command ? `${command}{${base}}` : `\\overset{${characters(symbol)}}{${base}}`;
}

/** The base of a limit as an operator that takes its limit as a script (lim, sum), or null. */
function limitOperator(base: string): string | null {
  if (/^\\(?:sum|prod|coprod|int|iint|iiint|oint|big\w+)(?:[_^]\{.*\})?$/.test(base)) return base;
  const name = /^\\(\w+)$/.exec(base)?.[1];
  return name !== undefined && LIMIT_FUNCTIONS.has(name) ? base : null;
}

function limit(element: Element, lower: boolean): string {
  const base = content(part(element, "e"));
  const bound = content(part(element, "lim"));
  const operator = limitOperator(base);
  if (operator !== null) return `${operator}${lower ? "_" : "^"}{${bound}}`;
  return `\\${lower ? "underset" : "overset"}{${bound}}{${base}}`;
}

function groupCharacter(element: Element): string {
  const symbol = property(element, "chr") ?? "\u23df";
  const top = property(element, "pos") === "top";
  const base = content(part(element, "e"));
  if (symbol === "\u23df" || symbol === "\u23de") return `\\${symbol === "\u23de" ? "over" : "under"}brace{${base}}`;
  return `\\${top ? "overset" : "underset"}{${characters(symbol)}}{${base}}`;
}

function tex(element: Element): string {
  const name = element.localName;
  if (name.endsWith("Pr")) return "";
  switch (name) {
    case "r":
      return runTex(element);
    case "e":
    case "oMath":
    case "box":
      return content(element);
    case "f":
      return fraction(element);
    case "sSub":
      return `${group(content(part(element, "e")))}_{${content(part(element, "sub"))}}`;
    case "sSup":
      return `${group(content(part(element, "e")))}^{${content(part(element, "sup"))}}`;
    case "sSubSup":
      return `${group(content(part(element, "e")))}_{${content(part(element, "sub"))}}^{${content(part(element, "sup"))}}`;
    case "sPre":
      return `{}_{${content(part(element, "sub"))}}^{${content(part(element, "sup"))}}${group(content(part(element, "e")))}`;
    case "rad": {
      const degree = isOn(property(element, "degHide")) ? "" : content(part(element, "deg"));
      return `\\sqrt${degree === "" ? "" : `[${degree}]`}{${content(part(element, "e"))}}`;
    }
    case "nary":
      return nary(element);
    case "d":
      return delimited(element);
    case "m":
      return matrix(element);
    case "acc":
      return accent(element);
    case "bar":
      return `\\${property(element, "pos") === "top" ? "overline" : "underline"}{${content(part(element, "e"))}}`;
    case "func":
      return join([content(part(element, "fName")), " ", group(content(part(element, "e")))]);
    case "limLow":
      return limit(element, true);
    case "limUpp":
      return limit(element, false);
    case "groupChr":
      return groupCharacter(element);
    case "borderBox":
      return `\\boxed{${content(part(element, "e"))}}`;
    case "eqArr":
      return `\\begin{gathered} ${children(element).filter((child) => child.localName === "e").map(content).join(" \\\\ ")} \\end{gathered}`;
    default:
      throw new Unmapped();
  }
}

/** The TeX of one `m:oMath` (or each of an `m:oMathPara`'s), trimmed; empty when it shows nothing. */
export function mathTex(equation: Element): string {
  try {
    return tex(equation).replace(/\s+/g, " ").trim();
  } catch (failure) {
    if (!(failure instanceof Unmapped)) throw failure;
    const text = plainText(equation).trim();
    return text === "" ? "" : characters(text);
  }
}

/** The equations an `m:oMath` or `m:oMathPara` holds. */
export function equations(element: Element): Element[] {
  if (element.localName === "oMath") return [element];
  return element.localName === "oMathPara" ? children(element).filter((child) => child.localName === "oMath") : [];
}
