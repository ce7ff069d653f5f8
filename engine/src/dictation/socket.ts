// The transcription connection as the session uses it. The page uses
// socket.io-client; tests may pass any object with these members.
import { io } from "socket.io-client";

export interface SocketLike {
  on(event: string, listener: (...args: unknown[]) => void): unknown;
  emit(event: string, ...args: unknown[]): unknown;
  off(): unknown;
  disconnect(): unknown;
}

export interface SocketOptions {
  path: string;
  withCredentials: true;
  reconnection: false;
  forceNew: true;
  auth: { nativeSessionToken: string; reservationId?: string };
}

export type SocketFactory = (url: string, options: SocketOptions) => SocketLike;

// A new connection every time (never multiplexed with another), no retries.
export const socketIoFactory: SocketFactory = (url, options) => io(url, options) as unknown as SocketLike;
