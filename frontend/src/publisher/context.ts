// What the parts of the workspace share: the engine road, the one action runner and the
// status line.
import type { PreparedContent } from "./records";

export interface FormContent {
  title: string;
  markdown: string;
}

export interface PublisherContext {
  isDesktop: boolean;
  /** One engine request; rejects with the engine's sentence. */
  send<T>(request: object): Promise<T>;
  /**
   * Runs `action` as the workspace's one action at a time (dropped while another runs). The
   * action starts before this returns, so a clipboard write it begins keeps the click.
   */
  run(action: () => Promise<void>): Promise<void>;
  /** The status line "publish-message"; failures are alerts. */
  say(text: string, failure?: boolean): void;
  /** The title and Markdown fields as they stand. */
  form(): FormContent;
  /** The engine's size check and platform HTML of `markdown`. */
  prepare(markdown: string): Promise<PreparedContent>;
}
