// The page's road to the native side. The desktop host installs `quorvalexHost` before any
// page script runs; a plain browser has none, and every native feature then answers with a
// sentence of its own instead of sending a command.

export interface QuorvalexHost {
  /** Resolves with the command's JSON reply; rejects with its error sentence. */
  invoke(name: string, args: object): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<() => void>;
  /** The font families installed on the desktop. */
  fontFamilies?: readonly string[];
}

declare global {
  interface Window {
    quorvalexHost?: QuorvalexHost;
  }
}

const host: QuorvalexHost | undefined = (globalThis as { quorvalexHost?: QuorvalexHost }).quorvalexHost ?? undefined;

/** Fixed when the page starts. */
export const isDesktop: boolean = host !== undefined;

/** The font families installed on the desktop; unknown in a plain browser. */
export const installedFontFamilies: readonly string[] | undefined = host?.fontFamilies;

function requireHost(): QuorvalexHost {
  if (!host) throw new Error("This feature is available in the desktop app.");
  return host;
}

export function invokeCommand<T = unknown>(name: string, args: object = {}): Promise<T> {
  try {
    return requireHost().invoke(name, args) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

export function listenEvent(event: string, handler: (payload: unknown) => void): Promise<() => void> {
  try {
    return requireHost().listen(event, handler);
  } catch (error) {
    return Promise.reject(error);
  }
}
