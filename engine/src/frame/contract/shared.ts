// Pieces every group of the service contract uses.
import { z } from "zod";

// The engine never generates code at run time: the page's policy may forbid
// it, and the schemas are small enough to run without.
z.config({ jitless: true });

// The errors every procedure may answer, as {error: {code, message}}.
export const commonErrors = {
  BAD_REQUEST: { status: 400, message: "Invalid request" },
  UNAUTHORIZED: { status: 401, message: "Authentication required" },
  FORBIDDEN: { status: 403, message: "Account required" },
  NOT_FOUND: { status: 404, message: "Not Found" },
  METHOD_NOT_ALLOWED: { status: 405, message: "Method Not Allowed" },
  TOO_MANY_REQUESTS: { status: 429, message: "Too many requests" },
  INTERNAL_SERVER_ERROR: { status: 500, message: "Internal Server Error" },
} as const;

// A version-4 UUID, in any letter case, taken in lower case.
export const publicId = z.uuidv4().transform((id) => id.toLowerCase());

export const nonNegative = z.number().nonnegative();
export const wholeNonNegative = z.number().int().nonnegative();
