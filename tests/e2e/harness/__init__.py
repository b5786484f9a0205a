"""The one harness of the end-to-end tests: each real server (Xvfb, the
window managers, the nested Wayland compositors, weston, the session and
accessibility buses) is started and stopped here, and so are waiting and
the stopping of process trees. The drivers beside this package are the
scenarios played on top of it."""
