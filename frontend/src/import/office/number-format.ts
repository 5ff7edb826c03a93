// A cell's number as the spreadsheet shows it: dates and times by the style's format,
// percentages with the format's decimals, anything else as stored.

export interface NumberStyle {
  /** The format id of the cell's style. */
  id: number;
  /** The custom format code of that id, or empty. */
  code: string;
}

/** What a format shows, read once from its id and code. */
export interface NumberFormat {
  date: boolean;
  timeOnly: boolean;
  alwaysTime: boolean;
  /** Decimals of a percentage; null when the format is none. */
  percentDecimals: number | null;
}

/** The office suite's own limit: a longer code is not a format it wrote. */
const MAX_CODE_LENGTH = 255;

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

function dateText(value: number, format: NumberFormat, date1904: boolean): string {
  const { timeOnly } = format;
  const whole = Math.floor(value);
  const withTime = value !== whole || format.alwaysTime;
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

function percentDecimals(id: number, bare: string): number | null {
  if (!bare.includes("%") && id !== 9 && id !== 10) return null;
  const run = /\.([0#]+)/.exec(bare)?.[1];
  return id === 10 ? 2 : Math.min(10, run?.length ?? 0);
}

/** The format of a style; a code over the office suite's length limit reads as General. */
export function numberFormat(style: NumberStyle): NumberFormat {
  const bare = style.code.length > MAX_CODE_LENGTH ? "" : bareCode(style.code);
  const clock = /[hs]/i.test(bare);
  return {
    date: DATE_IDS.has(style.id) || /[ydhs]/i.test(bare),
    timeOnly: TIME_ONLY.has(style.id) || (clock && !/[yd]/i.test(bare)),
    alwaysTime: clock || ALWAYS_TIME.has(style.id),
    percentDecimals: percentDecimals(style.id, bare),
  };
}

/** The text of a numeric cell whose stored value is `text`. */
export function formatNumber(text: string, format: NumberFormat, date1904: boolean): string {
  const value = Number(text);
  const finite = text.trim() !== "" && Number.isFinite(value);
  if (format.date && finite && value >= 0 && value < LAST_SERIAL) return dateText(value, format, date1904);
  if (format.percentDecimals !== null && finite) return `${(value * 100).toFixed(format.percentDecimals)}%`;
  return text;
}
