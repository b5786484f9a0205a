// SPDX-License-Identifier: GPL-3.0-or-later
// wixa as an installed web app, beside the page's own script: the service
// worker that keeps the site for offline play (sw.js), and the question a
// browser asks before a reload, a closed tab or a navigation away would
// lose a game under way.
"use strict";
(() => {
  // The program says when a game is under way: from its first move until
  // its result, or until a new game replaces it (the window system's
  // TellGameUnderWay). Before the first move and after the result there is
  // nothing to lose, and nothing asks.
  let underWay = false;
  // 閉じる, the player's own choice to leave the game, says so too.
  addEventListener("wixa-game", event => { underWay = Boolean(event.detail && event.detail.underWay); });
  addEventListener("beforeunload", event => {
    if (!underWay)
      return;
    event.preventDefault();
    // Older engines ask only when a value is returned.
    event.returnValue = "";
  });

  // The worker's scope is this page's folder, wherever the site is put.
  // It registers once the loading view has gone (the program shows its
  // form, or the page has said why it cannot), so that the copy it makes
  // of the site never competes with a first visit's download: by then
  // every file is in the browser's HTTP cache, and the worker's requests
  // are answered "not modified".
  if (!("serviceWorker" in navigator) || !window.isSecureContext)
    return;
  const loading = document.getElementById("loading");
  const register = () => {
    navigator.serviceWorker.register("sw.js", { scope: "./" }).catch(error => {
      // Offline play is a bonus: the game plays without it. With no
      // network the copy already kept stays, and nothing needs saying.
      if (!navigator.serviceWorker.controller)
        console.warn("wixa: no offline copy:", error && error.message || error);
    });
  };
  if (!loading || loading.hidden) {
    register();
    return;
  }
  const watch = new MutationObserver(() => {
    if (!loading.hidden)
      return;
    watch.disconnect();
    register();
  });
  watch.observe(loading, { attributes: true, attributeFilter: ["hidden"] });
})();
