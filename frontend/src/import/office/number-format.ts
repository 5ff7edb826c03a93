// A cell's number as the spreadsheet shows it: dates and times by the style's format,
// percentages with the format's decimals, anything else as stored.

export interface NumberStyle {
  /** The format id of the cell's style. */
  id: number;
  /** The custom format code of that id, or empty. */
  code: string;
}

const BUILT_IN_DATES = [...range(14, 22), ...range(27, 36), ...range(45, 47), ...range(50, 58)];
const TIME_ONLY = new Set([...range(18, 21), ...range(45, 47)]);
const ALWAYS_TIME = new Set([...range(18, 22), ...range(45, 47)]);
const DATE_IDS = new Set(BUILT_IN_DATES);
const LAST_SERIAL = 2_958_466;
const DAY_MS = 86_400_000;
const START_1900 = Date.UTC(1899, 11, 31);
const START_1904 = Date.UTC(1904, 0, 1);
// The day that the 1900 date system counts but the calendar never had.
const LEAP_DAY_SERIAL = 60;

function range(from: number, to: number): number[] {
  return Array.from({ length: to - from + 1 }, (_, k) => from + k);
}

const two = (n: number) => String(n).padStart(2, "0");

function clock(date: Date): string {
  return `${two(date.getUTCHours())}:${two(date.getUTCMinutes())}:${two(date.getUTCSeconds())}`;
}

function calendarDay(date: Date): string {
  return `${String(date.getUTCFullYear()).padStart(4, "0")}-${two(date.getUTCMonth() + 1)}-${two(date.getUTCDate())}`;
}

/** The code without quoted text, backslash-escaped characters and bracketed sections. */
function bareCode(code: string): string {
  return code.replace(/"[^"]*"|\\.|\[[^\]]*\]/g, "");
}

function dateText(value: number, style: NumberStyle, bare: string, date1904: boolean): string {
  const timeOnly = TIME_ONLY.has(style.id) || (/[hs]/i.test(bare) && !/[yd]/i.test(bare));
  const whole = Math.floor(value);
  const withTime = value !== whole || /[hs]/i.test(bare) || ALWAYS_TIME.has(style.id);
  if (!date1904 && whole === LEAP_DAY_SERIAL) {
    const time = clock(new Date(Math.round((value - whole) * DAY_MS)));
    if (timeOnly) return time;
    return withTime ? `1900-02-29 ${time}` : "1900-02-29";
  }
  const days = date1904 ? value : value >= LEAP_DAY_SERIAL ? value - 1 : value;
  const moment = new Date((date1904 ? START_1904 : START_1900) + Math.round(days * DAY_MS));
  if (timeOnly) return clock(moment);
  return withTime ? `${calendarDay(moment)} ${clock(moment)}` : calendarDay(moment);
}

function percentText(value: number, style: NumberStyle, bare: string): string {
  const run = /\.([0#]+)/.exec(bare)?.[1];
  const decimals = style.id === 10 ? 2 : Math.min(10, run?.length ?? 0);
  return `${(value * 100).toFixed(decimals)}%`;
}

/** The text of a numeric cell whose stored value is `text`. */
export function formatNumber(text: string, style: NumberStyle, date1904: boolean): string {
  const value = Number(text);
  const bare = bareCode(style.code);
  const finite = text.trim() !== "" && Number.isFinite(value);
  const isDate = DATE_IDS.has(style.id) || /[ydhs]/i.test(bare);
  if (isDate && finite && value >= 0 && value < LAST_SERIAL) return dateText(value, style, bare, date1904);
  if ((bare.includes("%") || style.id === 9 || style.id === 10) && finite) return percentText(value, style, bare);
  return text;
}
