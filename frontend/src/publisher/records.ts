// The engine's records as the page sends and receives them.

export type Platform =
  | "wordpress" | "wechat" | "zhihu" | "webhook" | "ghost" | "devto" | "hashnode"
  | "linkedin" | "medium" | "x" | "facebook" | "instagram" | "youtube";

export type Mode = "publish" | "simulation" | "draft" | "assisted" | "webhook";

export type Route = "system" | "direct" | "custom";

export interface Target {
  platform: Platform;
  mode: Mode;
  endpoint: string;
  username: string;
  thumbnail: string;
}

export interface Submission {
  id: string;
  title: string;
  markdown: string;
  targets: Target[];
}

export interface Delivery {
  target: Target;
  status: string;
  message: string;
  remote_id: string | null;
  link: string | null;
}

export interface Job {
  submission: Submission;
  created_at: number;
  deliveries: Delivery[];
}

export interface Network {
  mode: Route;
  proxy: string;
  username: string;
  password: string;
  overrides: Record<string, Route>;
}

export interface Credentials {
  wordpress: string;
  wechat: string;
  webhook_secrets: Record<string, string>;
  ghost: string;
  devto: string;
  hashnode: string;
}

export interface PreparedContent {
  html: string;
  markdown: string;
}

export interface NetworkCheckResult {
  reachable: boolean;
  authorization_checked: boolean;
  http_status?: number;
  message?: string;
}

/** Draft, publish and webhook deliveries send the article away; the others stay local. */
export function isRemoteMode(mode: Mode): boolean {
  return mode === "draft" || mode === "publish" || mode === "webhook";
}
