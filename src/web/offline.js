// The site as an installed app that plays without a network: the service worker keeps
// every file of this build. Browsers offer service workers over https, or over http on
// localhost, only; elsewhere the site simply goes on needing the network.
export function keepSiteOffline() {
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('service-worker.js').catch((e) => {
      console.warn('Starshards: this site will not be kept for playing offline:', e);
    });
  }
}
