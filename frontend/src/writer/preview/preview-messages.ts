// The messages between the page and the preview worker.

/**
 * Put before every heading id of the preview: the page's own ids never hold a colon, so a
 * heading "Save" or "Export format" can never take the id of a page element. A link
 * "#save" inside the document still reaches the heading through it.
 */
export const PREVIEW_ID_PREFIX = "doc:";

/** Image reference, as the parser normalises its `src`, to a PNG or JPEG data URL. */
export type ImageMap = Record<string, string>;

/** An edit of a text: the span `from`..`to` of the old text replaced by `insert`. */
export interface TextChange {
  from: number;
  to: number;
  insert: string;
}

export interface PreviewRequest {
  revision: number;
  /** The whole editor text, LF line endings; absent when `change` stands in. */
  text?: string;
  /** The edit that turns the text of the previous request into this one (the worker keeps it). */
  change?: TextChange;
  /** Render blocks (a view shows the preview and the text is not too long). */
  preview: boolean;
  /**
   * The document's images, sent only when they differ from the map last sent: the worker keeps that
   * one. A screenshot's data URL is copied with every message, so sending them with each request
   * cost every pause in typing the size of the images.
   */
  images?: ImageMap;
  /** The id of the block list the page holds; the reply may then come as a patch of it. */
  base?: number;
}

export interface PreviewHeading {
  text: string;
  /** 1-based source line. */
  line: number;
  level: number;
}

export interface PreviewBlock {
  /** Zero-based first source line of the block. */
  line: number;
  html: string;
}

/** A block list as its change to the list `base`. */
export interface BlockPatch {
  base: number;
  /** Blocks of the base list kept at its start and at its end. */
  start: number;
  end: number;
  /** The blocks between them. */
  blocks: PreviewBlock[];
  /**
   * How far kept blocks moved: pairs of an index into the new list and the lines added
   * before it, each holding for the kept blocks from that index on (0 before the first).
   */
  moves: number[];
}

export interface PreviewReply {
  revision: number;
  headings: PreviewHeading[];
  /** Null without preview or when the text is over the conversion budget (and on the wire when `patch` stands in). */
  blocks: PreviewBlock[] | null;
  /** The id of the block list that `blocks` or `patch` gives. */
  list?: number;
  patch?: BlockPatch;
  /** UTF-16 code units of the text. */
  characters: number;
  /** Set only when the worker itself broke while handling the request. */
  failed?: true;
  /** Set when a `change` did not fit the text the worker holds: the page sends the whole text. */
  resend?: true;
}

export const MAX_PREVIEW_TEXT = 8 * 1024 * 1024;
